-- The benchmark loops of vm_bench.cpp written as a Lua programmer would
-- (locals throughout). Usage: lua5.4 vm_bench.lua LOOP PASSES RUNS REPS
-- (or luajit -joff vm_bench.lua ...). Prints the median CPU time per pass
-- in nanoseconds over REPS samples, each sample RUNS runs of PASSES passes.
local name, passes, runs, reps = arg[1], tonumber(arg[2]), tonumber(arg[3]), tonumber(arg[4])

local loops = {}

function loops.integer(n)
  local l = 0
  for i = 1, n do
    local x = i * 3 + 7
    if x > 100 then l = l + x end
  end
  return l
end

function loops.real(n)
  local y = 0.0
  for x = 1.0, n do
    y = y * 0.5 + x
  end
  return y
end

-- The string loop takes a bitwise and: the operator in Lua 5.4, the bit
-- library in LuaJIT, whose parser does not know the operator.
if bit then
  local band = bit.band
  function loops.string(n)
    local s = "abcdefghijklmnopqrstuvwxyz"
    local t
    for i = 1, n do
      t = string.sub(s, 1, band(i, 15)) .. "xyz"
    end
    return t
  end
else
  loops.string = load([[
    return function(n)
      local s = "abcdefghijklmnopqrstuvwxyz"
      local t
      for i = 1, n do
        t = string.sub(s, 1, i & 15) .. "xyz"
      end
      return t
    end]])()
end

local array = {}
for i = 1, 10000 do array[i] = 0 end
function loops.array(n)
  local a = array
  for i = 1, n do
    a[i] = a[i] + i
  end
  return a[n]
end

local function fib(k)
  if k < 2 then return k end
  return fib(k - 1) + fib(k - 2)
end
function loops.recursion()
  return fib(20)
end

local loop = loops[name]
local perRun = passes
if name == "recursion" then perRun = 21891 end  -- calls of fib(20)
local samples = {}
for r = 1, reps do
  local t0 = os.clock()
  for _ = 1, runs do loop(passes) end
  samples[r] = (os.clock() - t0) / (runs * perRun) * 1e9
end
table.sort(samples)
print(string.format("%.3f", samples[math.floor((reps + 1) / 2)]))
