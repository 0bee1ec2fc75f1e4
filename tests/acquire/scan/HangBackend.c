/* A SANE backend that hangs where IMM_HANG says, for the scanner helper's
 * time-outs: "init" in sane_init, "list" in sane_get_devices, "open" in
 * sane_open, "options" in sane_get_option_descriptor, "control" in
 * sane_control_option, "start" in sane_start, "read" in sane_read (no data
 * ever), "cancel" in sane_cancel (its reads wait for the cancel, which then
 * never returns). Otherwise it is a gray 8-bit scanner of 64 x 64 pixels.
 * With IMM_SLOW=control, sane_control_option answers only after a second.
 * With IMM_REPORT_PIPE set it holds a pipe of its own from sane_start on, as
 * backends with a reader do, and its gray level is that pipe's capacity when
 * the data is read, in units of 64 KiB.
 * Loaded by SANE's dll backend as "immhang" from a private dll.conf; built
 * with IMM_HANG_AS_LIBSANE it is a libsane of its own instead, the one
 * library the helper loads (SANE's dll backend calls a backend's init only
 * when it first lists or opens). */
#define _GNU_SOURCE
#include <sane/sane.h>
#include <stdlib.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#ifdef IMM_HANG_AS_LIBSANE
#define ENTRY(name) sane_##name
#else
#define ENTRY(name) sane_immhang_##name
#endif

static int Hangs(const char *where) {
  const char *h = getenv("IMM_HANG");
  return h && strcmp(h, where) == 0;
}

static void Forever(void) {
  for (;;) pause();
}

static SANE_Device device = {"immhang:0", "ImMensur", "hang", "virtual device"};
static const SANE_Device *devices[] = {&device, NULL};
static SANE_Option_Descriptor count = {"", "Number of options", "", SANE_TYPE_INT, SANE_UNIT_NONE,
                                       sizeof(SANE_Word), SANE_CAP_SOFT_DETECT, SANE_CONSTRAINT_NONE, {NULL}};
static int handle = 1;
static long sent;
static volatile int cancelled;
static int pipeFds[2] = {-1, -1};

static void ClosePipe(void) {
  if (pipeFds[0] >= 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
  }
  pipeFds[0] = pipeFds[1] = -1;
}

SANE_Status ENTRY(init)(SANE_Int *version, SANE_Auth_Callback cb) {
  (void)cb;
  if (Hangs("init")) Forever();
  if (version) *version = SANE_VERSION_CODE(1, 0, 0);
  return SANE_STATUS_GOOD;
}
void ENTRY(exit)(void) {}
SANE_Status ENTRY(get_devices)(const SANE_Device ***list, SANE_Bool local) {
  (void)local;
  if (Hangs("list")) Forever();
  *list = devices;
  return SANE_STATUS_GOOD;
}
SANE_Status ENTRY(open)(SANE_String_Const name, SANE_Handle *h) {
  (void)name;
  if (Hangs("open")) Forever();
  *h = &handle;
  return SANE_STATUS_GOOD;
}
void ENTRY(close)(SANE_Handle h) { (void)h; }
const SANE_Option_Descriptor *ENTRY(get_option_descriptor)(SANE_Handle h, SANE_Int n) {
  (void)h;
  if (Hangs("options")) Forever();
  return n == 0 ? &count : NULL;
}
SANE_Status ENTRY(control_option)(SANE_Handle h, SANE_Int n, SANE_Action a, void *v, SANE_Int *info) {
  (void)h;
  if (Hangs("control")) Forever();
  const char *slow = getenv("IMM_SLOW");
  if (slow && strcmp(slow, "control") == 0) usleep(1000 * 1000);
  if (info) *info = 0;
  if (n != 0 || a != SANE_ACTION_GET_VALUE) return SANE_STATUS_INVAL;
  *(SANE_Word *)v = 1;
  return SANE_STATUS_GOOD;
}
SANE_Status ENTRY(get_parameters)(SANE_Handle h, SANE_Parameters *p) {
  (void)h;
  p->format = SANE_FRAME_GRAY;
  p->last_frame = SANE_TRUE;
  p->bytes_per_line = p->pixels_per_line = p->lines = 64;
  p->depth = 8;
  return SANE_STATUS_GOOD;
}
SANE_Status ENTRY(start)(SANE_Handle h) {
  (void)h;
  if (Hangs("start")) Forever();
  sent = 0;
  cancelled = 0;
  ClosePipe();
  if (getenv("IMM_REPORT_PIPE") && pipe(pipeFds) != 0) return SANE_STATUS_IO_ERROR;
  return SANE_STATUS_GOOD;
}
SANE_Status ENTRY(read)(SANE_Handle h, SANE_Byte *data, SANE_Int max, SANE_Int *len) {
  (void)h;
  *len = 0;
  if (Hangs("read")) Forever();
  if (Hangs("cancel")) {
    while (!cancelled) usleep(1000);
    return SANE_STATUS_CANCELLED;
  }
  if (sent >= 64 * 64) return SANE_STATUS_EOF;
  const long n = max < 64 * 64 - sent ? max : 64 * 64 - sent;
  int level = 0x80;
  if (pipeFds[0] >= 0) level = fcntl(pipeFds[0], F_GETPIPE_SZ) / 65536;
  memset(data, level, (size_t)n);
  sent += n;
  *len = (SANE_Int)n;
  return SANE_STATUS_GOOD;
}
void ENTRY(cancel)(SANE_Handle h) {
  (void)h;
  ClosePipe();
  if (Hangs("cancel")) {
    cancelled = 1;
    Forever();
  }
}
SANE_Status ENTRY(set_io_mode)(SANE_Handle h, SANE_Bool m) {
  (void)h;
  (void)m;
  return SANE_STATUS_GOOD;
}
SANE_Status ENTRY(get_select_fd)(SANE_Handle h, SANE_Int *fd) {
  (void)h;
  (void)fd;
  return SANE_STATUS_UNSUPPORTED;
}

#ifdef IMM_HANG_AS_LIBSANE
SANE_String_Const sane_strstatus(SANE_Status status) { return status == SANE_STATUS_GOOD ? "Success" : "Error"; }
#endif
