function Gear_toggle ()
    ipc.control(65570, 0)
end

function Gear_up ()
    ipc.control(66079, 0)
end

function Gear_down ()
    ipc.control(66080, 0)
end

-- $$ Flaps
function Flaps_up ()
    ipc.control(65758, 0)
end

function Flaps_dn ()
    ipc.control(65759, 0)
end

function Parking_brake_toggle ()
    ipc.control(65752, 0)
end

function Pause_toggle ()
    ipc.control(65561, 0)
end
