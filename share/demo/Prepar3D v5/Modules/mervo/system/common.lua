-- Shared helpers of the framework, loaded before each module. The demo keeps the ones its
-- modules and the editor's templates use.

logic = logic or setmetatable({}, {
    __index = function()
        return function()
            return 0
        end
    end,
})

local toggles = {}

-- True on every second call for a name: "if _t("name") then ... else ... end" toggles.
function _t(name)
    toggles[name] = not toggles[name]
    return toggles[name]
end

function DspShow(top, bottom)
    ipc.display(tostring(top or "") .. "\n" .. tostring(bottom or ""), 2)
end

function Dsp0(text)
    ipc.display(tostring(text or ""), 1)
end

function Dsp1(text)
    ipc.display(tostring(text or ""), 1)
end

function DspSPD(value)
    ipc.log("SPD " .. tostring(value or ""))
end

function DspHDG(value)
    ipc.log("HDG " .. tostring(value or ""))
end

function DspALT(value)
    ipc.log("ALT " .. tostring(value or ""))
end
