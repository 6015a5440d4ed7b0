-- config-mcp2.lua @ 2612131600 (MERVO 2.0.0.1) --

-- EFIS block mode1 --
EFIS1 = {
	["IDENT"] = "B738",
	["ENABLED"] = true,
	["FPV."] = "EFIS_MAP_mode",
	["MTR."] = "empty",
	["WX."] = "empty",
	["STA."] = "empty",
	["WPT."] = "empty",
	["ARPT."] = "empty",
	["DATA."] = "empty",
	["POS."] = "empty",
	["TERR."] = "empty",
	["VORL."] = "empty",
	["VORL:"] = "empty",
	["VORR."] = "empty",
	["VORR:"] = "empty",
}
MINS1 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
BARO1 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
CTR1 = {
	["ASHOW"] = "empty",
	["A+"] = "EFIS_range_inc",
	["A++"] = "empty",
	["A-"] = "EFIS_range_dec",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
TFC1 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
-- EFIS block mode2 --
EFIS2 = {
	["IDENT"] = "",
	["ENABLED"] = true,
	["FPV."] = "empty",
	["MTR."] = "empty",
	["WX."] = "empty",
	["STA."] = "empty",
	["WPT."] = "empty",
	["ARPT."] = "empty",
	["DATA."] = "empty",
	["POS."] = "empty",
	["TERR."] = "empty",
	["VORL."] = "empty",
	["VORL:"] = "empty",
	["VORR."] = "empty",
	["VORR:"] = "empty",
}
MINS2 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
BARO2 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
CTR2 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
TFC2 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
-- EFIS block mode3 --
EFIS3 = {
	["IDENT"] = "",
	["ENABLED"] = true,
	["FPV."] = "empty",
	["MTR."] = "empty",
	["WX."] = "empty",
	["STA."] = "empty",
	["WPT."] = "empty",
	["ARPT."] = "empty",
	["DATA."] = "empty",
	["POS."] = "empty",
	["TERR."] = "empty",
	["VORL."] = "empty",
	["VORL:"] = "empty",
	["VORR."] = "empty",
	["VORR:"] = "empty",
}
MINS3 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
BARO3 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
CTR3 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
TFC3 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
-- MCP block mode1 --
MCP1 = {
	["IDENT"] = "B738",
	["ENABLED"] = true,
	["TO."] = "empty",
	["GA."] = "empty",
	["N1."] = "empty",
	["SPD."] = "empty",
	["FLCH."] = "empty",
	["SEL."] = "MCP_HDG_SEL",
	["HHLD."] = "empty",
	["AHLD."] = "empty",
	["VHLD."] = "empty",
	["VNAV."] = "empty",
	["LNAV."] = "empty",
	["CMDA."] = "MCP_CMD_A_on",
	["CMDC."] = "empty",
	["CMDB."] = "empty",
	["LOC."] = "empty",
	["CWSA."] = "empty",
	["CWSB."] = "empty",
	["APP."] = "empty",
	["AT."] = "MCP_AT_ARM_toggle",
	["AT:"] = "empty",
	["FD."] = "empty",
	["FD:"] = "empty",
	["AP."] = "empty",
	["AP:"] = "empty",
}
SPD1 = {
	["ASHOW"] = "empty",
	["A+"] = "FSX:_AP_SPD_VAR_INC:0",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
HDG1 = {
	["ASHOW"] = "empty",
	["A+"] = "MCP_HDG_inc",
	["A++"] = "MCP_HDG_incfast",
	["A-"] = "MCP_HDG_dec",
	["A--"] = "MCP_HDG_decfast",
	["PRESS"] = "MCP_HDG_SEL",
}
ALT1 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
VVS1 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
-- MCP block mode2 --
MCP2 = {
	["IDENT"] = "",
	["ENABLED"] = true,
	["TO."] = "empty",
	["GA."] = "empty",
	["N1."] = "empty",
	["SPD."] = "empty",
	["FLCH."] = "empty",
	["SEL."] = "empty",
	["HHLD."] = "empty",
	["AHLD."] = "empty",
	["VHLD."] = "empty",
	["VNAV."] = "empty",
	["LNAV."] = "empty",
	["CMDA."] = "MCP_CMD_A_off",
	["CMDC."] = "empty",
	["CMDB."] = "empty",
	["LOC."] = "empty",
	["CWSA."] = "empty",
	["CWSB."] = "empty",
	["APP."] = "empty",
	["AT."] = "empty",
	["AT:"] = "empty",
	["FD."] = "empty",
	["FD:"] = "empty",
	["AP."] = "empty",
	["AP:"] = "empty",
}
SPD2 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
HDG2 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
ALT2 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
VVS2 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
-- MCP block mode3 --
MCP3 = {
	["IDENT"] = "",
	["ENABLED"] = true,
	["TO."] = "empty",
	["GA."] = "empty",
	["N1."] = "empty",
	["SPD."] = "empty",
	["FLCH."] = "empty",
	["SEL."] = "empty",
	["HHLD."] = "empty",
	["AHLD."] = "empty",
	["VHLD."] = "empty",
	["VNAV."] = "empty",
	["LNAV."] = "empty",
	["CMDA."] = "empty",
	["CMDC."] = "empty",
	["CMDB."] = "empty",
	["LOC."] = "empty",
	["CWSA."] = "empty",
	["CWSB."] = "empty",
	["APP."] = "empty",
	["AT."] = "empty",
	["AT:"] = "empty",
	["FD."] = "empty",
	["FD:"] = "empty",
	["AP."] = "empty",
	["AP:"] = "empty",
}
SPD3 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
HDG3 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
ALT3 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
VVS3 = {
	["ASHOW"] = "empty",
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
-- USER block mode1 --
USER1 = {
	["IDENT"] = "B738",
	["ENABLED"] = true,
	["BTN1."] = "Landing_lights_on",
	["BTN2."] = "Landing_lights_off",
	["BTN3."] = "Seatbelt_sign_toggle",
	["BTN4."] = "empty",
	["BTN5."] = "empty",
	["BTN6."] = "EFIS_MODE_toggle",
	["BTN7."] = "MCP_MODE_toggle",
	["BTN8."] = "USER_MODE_toggle",
	["LAMP."] = "Default_LAMP_toggle",
}
-- USER block mode2 --
USER2 = {
	["IDENT"] = "",
	["ENABLED"] = true,
	["BTN1."] = "empty",
	["BTN2."] = "empty",
	["BTN3."] = "empty",
	["BTN4."] = "empty",
	["BTN5."] = "empty",
	["BTN6."] = "EFIS_MODE_toggle",
	["BTN7."] = "MCP_MODE_toggle",
	["BTN8."] = "USER_MODE_toggle",
	["LAMP."] = "Default_LAMP_toggle",
}
-- USER block mode3 --
USER3 = {
	["IDENT"] = "",
	["ENABLED"] = true,
	["BTN1."] = "empty",
	["BTN2."] = "empty",
	["BTN3."] = "empty",
	["BTN4."] = "empty",
	["BTN5."] = "empty",
	["BTN6."] = "EFIS_MODE_toggle",
	["BTN7."] = "MCP_MODE_toggle",
	["BTN8."] = "USER_MODE_toggle",
	["LAMP."] = "Default_LAMP_toggle",
}
-- RADIOS block mode1 --
RADIOS = {
	["COM1Select"] = "empty",
	["COM2Select"] = "empty",
	["COM1Swap"] = "empty",
	["COM2Swap"] = "empty",
	["COMsMode"] = "empty",
	["NAV1Select"] = "empty",
	["NAV2Select"] = "empty",
	["NAV1Swap"] = "empty",
	["NAV2Swap"] = "empty",
	["NAVsMode"] = "empty",
	["ADF1Select"] = "empty",
	["ADF2Select"] = "empty",
	["ADFsMode"] = "empty",
	["DME1Select"] = "empty",
	["DME2Select"] = "empty",
	["DMEsMode"] = "empty",
	["XPNDSelect"] = "empty",
	["XPNDSwap"] = "empty",
	["XPNDMode"] = "empty",
}
DME1 = {
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
FRE1 = {
	["A+"] = "empty",
	["A++"] = "empty",
	["A-"] = "empty",
	["A--"] = "empty",
	["PRESS"] = "empty",
}
