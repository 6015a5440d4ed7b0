-- Fallback functions
-- Functions used by the "FSX Default" module for aircraft without a module of their own

function Gear_toggle ()
    ipc.control(65570, 0)
end

function Flaps_up ()
    ipc.control(65758, 0)
end

function Flaps_upfast ()
    ipc.control(65759, 0)
end

function Flaps_dn ()
    ipc.control(65759, 0)
end

function Flaps_dnfast ()
    ipc.control(65759, 0)
end

function Spoilers_on ()
    ipc.control(66065, 0)
end

function Spoilers_off ()
    ipc.control(66066, 0)
end
