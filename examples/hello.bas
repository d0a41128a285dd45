REM The first program: one line in the window (and on stdout).
PRINT "Hello, world!"
