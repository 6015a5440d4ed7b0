-- Beech King Air 350 module

function Props_full_forward ()
    ipc.control(65888, 16383)
end

function Props_feather ()
    ipc.control(65888, -16383)
end

-- ## Engines ##
function Ignition_left_on ()
    ipc.writeLvar("L:KA350_IGN_L", 1)
end

function Ignition_left_off ()
    ipc.writeLvar("L:KA350_IGN_L", 0)
end

function Ignition_right_on ()
    ipc.writeLvar("L:KA350_IGN_R", 1)
end

function Ignition_right_off ()
    ipc.writeLvar("L:KA350_IGN_R", 0)
end

-- ## Trim ##
function Elevator_trim_up ()
    ipc.control(65615, 0)
end

function Elevator_trim_upfast ()
    for i = 1, 5 do ipc.control(65615, 0) end
end

function Elevator_trim_dn ()
    ipc.control(65607, 0)
end

function Elevator_trim_dnfast ()
    for i = 1, 5 do ipc.control(65607, 0) end
end
