/* Contexts through the exported C interface: two bootloads at once on two
 * threads, each with its own transport and device; an abort of one leaves the
 * other running; an abort asked before a run ends it before its first row.
 * Runs under ThreadSanitizer in the threaded stage. */
#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include <tarnwick/cybtldr.h>

#include "sim_glue.h"

enum { kRows = 24 };

static int failures;
static int checks;

#define CHECK(condition)                                                      \
  do {                                                                        \
    ++checks;                                                                 \
    if (!(condition)) {                                                       \
      ++failures;                                                             \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
    }                                                                         \
  } while (0)

/* Both runs wait here after their first row, and the main thread with them,
 * so that both are under way at once whatever the scheduler does. */
static pthread_barrier_t bothRunning;
/* The aborted run waits here after its first row until the abort is asked. */
static pthread_barrier_t abortAsked;

typedef struct Run {
  CyBtldr_Context *context;
  GlueDevice *device;
  int waitForAbort;
  uint32_t rows;
  BootloadResult result;
  CyBtldr_Failure failure;
} Run;

static void RowDone(void *context, uint8_t arrayId, uint16_t rowNum) {
  Run *run = (Run *)context;
  (void)arrayId;
  (void)rowNum;
  if (++run->rows != 1) return;
  pthread_barrier_wait(&bothRunning);
  if (run->waitForAbort) pthread_barrier_wait(&abortAsked);
}

static BootloadResult Program(Run *run, CyBtldr_ProgressCallback progress) {
  size_t size = 0;
  const uint8_t *bytes = glue_image(kRows, &size);
  const CyBtldr_Firmware firmware = {sizeof firmware, CYBTLDR_FIRMWARE_STRICT, NULL, bytes, size};
  const CyBtldr_Transport transport = glue_transport(run->device);
  memset(&run->failure, 0, sizeof run->failure);
  run->failure.structSize = sizeof run->failure;
  return CyBtldr_RunAction(run->context, CyBtldr_ActionProgram, &firmware, CYBTLDR_APPLICATION_NONE,
                           &transport, progress, run, &run->failure);
}

static void *ProgramOnThread(void *argument) {
  Run *run = (Run *)argument;
  run->result = Program(run, RowDone);
  return NULL;
}

static void TwoRunsAtOnce_AbortOfOneLeavesTheOther(void) {
  Run runs[2] = {{0}, {0}};
  pthread_t threads[2];
  int i;
  pthread_barrier_init(&bothRunning, NULL, 3);
  pthread_barrier_init(&abortAsked, NULL, 2);
  for (i = 0; i < 2; ++i) {
    runs[i].context = CyBtldr_CreateContext();
    runs[i].device = glue_device_new(kRows);
    CHECK(runs[i].context != NULL);
  }
  runs[0].waitForAbort = 1;
  for (i = 0; i < 2; ++i) pthread_create(&threads[i], NULL, ProgramOnThread, &runs[i]);

  pthread_barrier_wait(&bothRunning);
  CyBtldr_AbortContext(runs[0].context);
  pthread_barrier_wait(&abortAsked);
  for (i = 0; i < 2; ++i) pthread_join(threads[i], NULL);

  CHECK(runs[0].result == Aborted);
  CHECK(runs[0].rows == 1);
  CHECK(runs[0].failure.rowsDone == 1);
  CHECK(!glue_flash_equals_image(runs[0].device, kRows));
  CHECK(runs[1].result == Success);
  CHECK(runs[1].rows == kRows);
  CHECK(glue_flash_equals_image(runs[1].device, kRows));

  /* The abort ended with its run: the context programs its device now. */
  runs[0].rows = 2; /* past the first row: no barrier */
  CHECK(Program(&runs[0], NULL) == Success);
  CHECK(glue_flash_equals_image(runs[0].device, kRows));

  for (i = 0; i < 2; ++i) {
    CyBtldr_DestroyContext(runs[i].context);
    glue_device_free(runs[i].device);
  }
  pthread_barrier_destroy(&bothRunning);
  pthread_barrier_destroy(&abortAsked);
}

static void AbortBeforeTheRun_EndsItBeforeItsFirstRow(void) {
  Run run = {0};
  run.context = CyBtldr_CreateContext();
  run.device = glue_device_new(kRows);
  CHECK(CyBtldr_AbortContext(run.context) == Success);
  CHECK(Program(&run, NULL) == Aborted);
  CHECK(run.failure.result == Aborted);
  CHECK(run.failure.rowsDone == 0);
  CHECK(glue_packets(run.device) == 0);
  /* The default context is another one: untouched by this abort. */
  CHECK(CyBtldr_CloseDataFile() == Success);
  CyBtldr_DestroyContext(run.context);
  glue_device_free(run.device);
}

static void BadImage_IsRefusedBeforeTheDeviceIsTouched(void) {
  static const uint8_t kBad[] = "1E9602A800\n:0000000002AABB00\n";
  Run run = {0};
  const CyBtldr_Firmware firmware = {sizeof firmware, CYBTLDR_FIRMWARE_STRICT, NULL, kBad,
                                     sizeof kBad - 1};
  CyBtldr_Transport transport;
  run.device = glue_device_new(kRows);
  transport = glue_transport(run.device);
  run.failure.structSize = sizeof run.failure;
  CHECK(CyBtldr_RunAction(NULL, CyBtldr_ActionProgram, &firmware, CYBTLDR_APPLICATION_NONE,
                          &transport, NULL, NULL, &run.failure) == ChecksumMismatch);
  CHECK(run.failure.where == CyBtldr_WhereFile);
  CHECK(run.failure.problem == CyBtldr_ImageRowChecksum);
  CHECK(run.failure.line == 2);
  CHECK(glue_packets(run.device) == 0);
  glue_device_free(run.device);
}

int main(void) {
  TwoRunsAtOnce_AbortOfOneLeavesTheOther();
  AbortBeforeTheRun_EndsItBeforeItsFirstRow();
  BadImage_IsRefusedBeforeTheDeviceIsTouched();
  printf("%d passed, %d failed\n", checks - failures, failures);
  return failures == 0 ? 0 : 1;
}
