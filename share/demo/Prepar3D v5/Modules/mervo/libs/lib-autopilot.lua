-- Autopilot
-- Generic autopilot functions that work with the default aircraft

-- ## Autopilot master ##
function AP_master_toggle ()
    -- %% Toggles the autopilot master switch
    ipc.control(65580, 0)
end

function AP_master_on ()
    ipc.control(66270, 0)
end

function AP_master_off ()
    ipc.control(66271, 0)
end

-- ## Heading ##
function AP_HDG_hold_toggle ()
    ipc.control(65725, 0)
end

function AP_HDG_inc ()
    ipc.control(65879, 1)
end

function AP_HDG_incfast ()
    for i = 1, 10 do ipc.control(65879, 1) end
end

function AP_HDG_dec ()
    ipc.control(65880, 1)
end

function AP_HDG_decfast ()
    for i = 1, 10 do ipc.control(65880, 1) end
end

-- $$ Heading bug
function HDG_bug_to_current ()
    local hdg = ipc.readUW(0x0580) * 360 / 65536 / 65536
    ipc.control(66006, math.floor(hdg + 0.5))
end

-- ## Altitude ##
function AP_ALT_hold_toggle ()
    ipc.control(65726, 0)
end

function AP_ALT_inc ()
    ipc.control(65892, 0)
end

function AP_ALT_dec ()
    ipc.control(65893, 0)
end

-- ## Speed ##
function AP_SPD_hold_toggle ()
    ipc.control(65722, 0)
end

function AP_SPD_inc ()
    ipc.control(65896, 0)
end

function AP_SPD_dec ()
    ipc.control(65897, 0)
end

--[[ Vertical speed functions are still being tested
function AP_VS_inc ()
    ipc.control(65894, 0)
end
--]]

local function clamp (v, lo, hi)
    if v < lo then return lo elseif v > hi then return hi end
    return v
end
