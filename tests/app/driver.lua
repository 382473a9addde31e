-- Runs under orrin-script as a test of its own: the file is a coroutine with `arg` set.
assert(arg[0]:match("driver%.lua$"), "arg[0] names the file")
assert(coroutine.isyieldable(), "the file runs as a coroutine")
for _ = 1, 3 do coroutine.yield() end
