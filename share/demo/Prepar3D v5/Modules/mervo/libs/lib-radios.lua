-- Radios
-- ## COM ##
function COM1_swap ()
    ipc.control(66372, 0)
end

function COM1_whole_inc ()
    ipc.control(65637, 0)
end

function COM1_whole_dec ()
    ipc.control(65636, 0)
end

function COM1_fract_inc ()
    ipc.control(65639, 0)
end

function COM1_fract_dec ()
    ipc.control(65638, 0)
end

-- ## NAV ##
function NAV1_swap ()
    ipc.control(66448, 0)
end

function NAV1_whole_inc ()
    ipc.control(65641, 0)
end

function NAV1_whole_dec ()
    ipc.control(65640, 0)
end

-- ## Transponder ##
-- $$ Squawk codes
function XPDR_VFR ()
    -- %% Sets 1200 (VFR)
    ipc.control(65715, 0x1200)
end

function XPDR_IDENT ()
    ipc.control(66461, 0)
end
