-- array.bas as a Lua programmer writes it.
local f, a = {}, {}
for i = 1, 8000 do f[i] = 0 end
for i = 1, 700 do a[i] = 0 end
local c = 0
for r = 1, 1200 do
  for i = 1, 8000 do
    f[i] = true
  end
  for i = 2, 8000 do
    if f[i] then
      c = c + 1
      local k = i + i
      while k <= 8000 do
        f[k] = false
        k = k + i
      end
    end
  end
end
local x = 1
for r = 1, 80 do
  for i = 1, 700 do
    x = (x * 1103 + 12345) % 32768
    a[i] = x
  end
  for i = 700, 2, -1 do
    for j = 1, i - 1 do
      if a[j] > a[j + 1] then
        a[j], a[j + 1] = a[j + 1], a[j]
      end
    end
  end
  c = c + a[1] + a[350] + a[700]
end
print(c)
