#include "WorkspaceFixture.h"

// Every case of WorkspaceModes, in whichever file, runs inline and on a worker thread.
INSTANTIATE_TEST_SUITE_P(Worker, WorkspaceModes,
                         ::testing::Values(TDbWorker::TMode::Inline, TDbWorker::TMode::Thread),
                         [](const ::testing::TestParamInfo<TDbWorker::TMode>& p) {
                           return p.param == TDbWorker::TMode::Inline ? "Inline" : "Thread";
                         });
