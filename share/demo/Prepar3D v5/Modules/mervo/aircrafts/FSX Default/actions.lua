-- FSX Default module functions
-- Functions for aircraft without a module of their own.

-- ## Gear and flaps ##
function Gear_toggle ()
    -- %% Gear up or down
    ipc.control(65570, 0)
end

function Flaps_up ()
    ipc.control(65758, 0)
end

function Flaps_dn ()
    ipc.control(65759, 0)
end

-- ## Views ##
function View_cockpit ()
    ipc.control(65821, 0)
end

function View_outside ()
    ipc.control(65822, 0)
end
