-- Bell 206B JetRanger module

-- ## Engine ##
function Starter_on ()
    ipc.writeLvar("L:B206_STARTER", 1)
end

function Starter_off ()
    ipc.writeLvar("L:B206_STARTER", 0)
end

function Throttle_idle ()
    ipc.control(65820, 0)
end

-- ## Rotor ##
function Rotor_brake_toggle ()
    ipc.writeLvar("L:B206_ROTOR_BRAKE", 1 - ipc.readLvar("L:B206_ROTOR_BRAKE"))
end
