-- Aircraft module functions
-- Group the functions with "-- ## Title" lines and describe each one with a
-- "-- %% text" line directly below its function line.

-- ## Autopilot ##
function AP_master_toggle ()
    -- %% Autopilot master on or off
    ipc.control(65580, 0)
end
