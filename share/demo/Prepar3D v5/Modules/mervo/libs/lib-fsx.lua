-- Simulator controls by name (used by the framework itself, never listed)
FSX = FSX or {}
function FSX.control (name, param)
    ipc.control(FSX[name] or 0, param or 0)
end
