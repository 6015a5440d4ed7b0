-- Boeing 737-800 module

-- ## MCP ##
-- $$ Heading
function MCP_HDG_inc ()
    -- %% Heading bug one degree right
    ipc.control(65879, 1)
end

function MCP_HDG_incfast ()
    -- %% Heading bug ten degrees right
    ipc.control(65879, 10)
end

function MCP_HDG_dec ()
    ipc.control(65880, 1)
end

function MCP_HDG_decfast ()
    ipc.control(65880, 10)
end

function MCP_HDG_SEL ()
    -- %% Heading select mode
    ipc.control(65725, 0)
end

-- $$ Course
function MCP_CRS1_inc ()
    ipc.control(65662, 0)
end

function MCP_CRS1_dec ()
    ipc.control(65663, 0)
end

-- $$ Autopilot
function MCP_CMD_A_on ()
    ipc.control(66270, 0)
end

function MCP_CMD_A_off ()
    ipc.control(66271, 0)
end

function MCP_AT_ARM_toggle ()
    ipc.control(65860, 0)
end

-- ## EFIS ##
function EFIS_MAP_mode ()
    ipc.writeLvar("L:B738_EFIS_MODE", 2)
end

function EFIS_range_inc ()
    ipc.writeLvar("L:B738_EFIS_RANGE", 1)
end

function EFIS_range_dec ()
    ipc.writeLvar("L:B738_EFIS_RANGE", -1)
end

-- ## Overhead ##
function Landing_lights_on ()
    ipc.control(66059, 1)
end

function Landing_lights_off ()
    ipc.control(66059, 0)
end

function Seatbelt_sign_toggle ()
    ipc.control(66379, 0)
end

function APU_start ()
    ipc.writeLvar("L:B738_APU_SWITCH", 2)
end
