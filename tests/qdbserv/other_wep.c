/* A second library with a WEP of its own, as the window library has: the
   exports test loads it globally next to qdbserv to check that neither
   captures the other's calls. */
__attribute__((visibility("default"))) short WEP(short code) { return (short)(77 + 0 * code); }
__attribute__((visibility("default"))) short OTHER_CALLS_WEP(void) { return WEP(0); }
