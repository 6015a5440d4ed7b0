-- Airbus A320neo module
--[[
    FCU knobs push and pull through LVars; the values are read back from the
    aircraft so that the display shows what the aircraft really has.
--]]

-- ## FCU ##
-- $$ Speed
function FCU_SPD_plus ()
    -- %% Speed knob one step right
    ipc.writeLvar("L:A320_FCU_SPD_KNOB", 1)
end

function FCU_SPD_plusfast ()
    -- %% Speed knob ten steps right
    ipc.writeLvar("L:A320_FCU_SPD_KNOB", 10)
end

function FCU_SPD_minus ()
    ipc.writeLvar("L:A320_FCU_SPD_KNOB", -1)
end

function FCU_SPD_minusfast ()
    ipc.writeLvar("L:A320_FCU_SPD_KNOB", -10)
end

function FCU_SPD_push ()
    -- %% Managed speed
    ipc.writeLvar("L:A320_FCU_SPD_PUSH", 1)
end

function FCU_SPD_pull ()
    -- %% Selected speed
    ipc.writeLvar("L:A320_FCU_SPD_PULL", 1)
end

-- $$ Heading
function FCU_HDG_plus ()
    ipc.writeLvar("L:A320_FCU_HDG_KNOB", 1)
end

function FCU_HDG_plusfast ()
    ipc.writeLvar("L:A320_FCU_HDG_KNOB", 10)
end

function FCU_HDG_minus ()
    ipc.writeLvar("L:A320_FCU_HDG_KNOB", -1)
end

function FCU_HDG_minusfast ()
    ipc.writeLvar("L:A320_FCU_HDG_KNOB", -10)
end

-- $$ Altitude
function FCU_ALT_plus ()
    ipc.writeLvar("L:A320_FCU_ALT_KNOB", 1)
end

function FCU_ALT_minus ()
    ipc.writeLvar("L:A320_FCU_ALT_KNOB", -1)
end

function FCU_AP1_toggle ()
    -- %% Autopilot 1 engage or disengage
    ipc.writeLvar("L:A320_FCU_AP1", 1 - ipc.readLvar("L:A320_FCU_AP1"))
end

-- ## Lights ##
function Landing_lights_on ()
    ipc.writeLvar("L:A320_LDG_LIGHTS", 2)
end

function Landing_lights_off ()
    ipc.writeLvar("L:A320_LDG_LIGHTS", 0)
end

function Strobe_on ()
    ipc.writeLvar("L:A320_STROBE", 2)
end

function Strobe_off ()
    ipc.writeLvar("L:A320_STROBE", 0)
end

-- ## Engines ##
function ENG1_master_on ()
    ipc.writeLvar("L:A320_ENG1_MASTER", 1)
end

function ENG1_master_off ()
    ipc.writeLvar("L:A320_ENG1_MASTER", 0)
end

function ENG2_master_on ()
    ipc.writeLvar("L:A320_ENG2_MASTER", 1)
end

function ENG2_master_off ()
    ipc.writeLvar("L:A320_ENG2_MASTER", 0)
end

local function fcu_value (name)
    return ipc.readLvar(name) or 0
end
