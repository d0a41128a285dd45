-- string.bas as a Lua programmer writes it.
local sub, find = string.sub, string.find
local w = "alpha beta gamma delta epsilon zeta eta theta iota kappa"
local n = 0
for k = 1, 10 do
  for j = 0, 19999 do
    local s = ""
    for i = 1, 8 do
      local st = i + j % 40
      s = s .. sub(w, st, st + 4) .. " "
    end
    local r = s
    local q = find(r, " ", 1, true) or 0
    while q > 0 do
      n = n + q
      local t = sub(r, 1, q - 1)
      if sub(t, 1, 1) == "a" then n = n + 1 end
      r = sub(r, q + 1, q + 255)
      q = find(r, " ", 1, true) or 0
    end
  end
end
print(n)
