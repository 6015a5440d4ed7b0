-- Lights
-- ## Exterior ##
function Landing_lights_on ()
    ipc.control(66059, 1)
end

function Landing_lights_off ()
    ipc.control(66059, 0)
end

function Landing_lights_toggle ()
    ipc.control(65751, 0)
end

function Strobes_toggle ()
    ipc.control(65560, 0)
end

function Nav_lights_toggle ()
    ipc.control(66379, 0)
end

function Beacon_toggle ()
    ipc.control(66239, 0)
end

function Taxi_lights_toggle ()
    ipc.control(66240, 0)
end

-- ## Interior ##
function Panel_lights_toggle ()
    ipc.control(65750, 0)
end

function Cabin_lights_toggle ()
    ipc.control(66376, 0)
end
