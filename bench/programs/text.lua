-- The same 100 000 lines as text.bas: a Real printed with six decimals.
local format = string.format
for i = 1, 100000 do
  print(format("%.6f", i))
end
