/* Looks like libsane to dlopen, but has only two of its functions. */
int sane_init(int *version, void *auth) { (void)auth; if (version) *version = 0; return 0; }
void sane_exit(void) {}
