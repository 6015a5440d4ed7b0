-- Shared by the ipc, event and com stand-ins: a table whose every field is a function that
-- does nothing and answers 0, so module code runs through its calls without a simulator.
local function nothing()
    return 0
end

return function(name)
    local t = setmetatable({}, {
        __index = function()
            return nothing
        end,
    })
    _G[name] = t
    return t
end
