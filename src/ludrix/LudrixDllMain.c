/* Entry procedure of the Windows DLL: nothing to set up or tear down, so every
 * reason (process or thread attach and detach) succeeds. Declared here rather
 * than through the system headers: only the calling convention and the
 * argument sizes matter to the loader. */
int __stdcall DllMain(void *instance, unsigned long reason, void *reserved);

int __stdcall DllMain(void *instance, unsigned long reason, void *reserved)
{
    (void)instance;
    (void)reason;
    (void)reserved;
    return 1;
}
