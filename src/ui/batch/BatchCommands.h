#pragma once

// The frame commands of the batch windows (program start).
void registerBatchWindows();
