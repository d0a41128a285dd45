-- real.bas as a Lua programmer writes it.
local sin, cos, sqrt = math.sin, math.cos, math.sqrt
local s = 0.0
for i = 1, 9000000 do
  local x = i * 0.001
  s = s + sin(x) * sqrt(x) + cos(x) / (x + 1)
end
print(string.format("%.6f", s))
