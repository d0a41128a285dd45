-- integer.bas as a Lua programmer writes it.
local t = 0
for k = 1, 2 do
  for j = 1, 4000 do
    for i = 1, 9000 do
      local x = i * 3 + j - 7
      if x > 100 then t = t + x end
    end
    if t > 1000000000 then t = t - 1000000000 end
  end
end
print(t)
