/*
 * Keeps the one registered host in a file-local pointer, null until set.
 */
#include "ui/bills/BillFormHost.h"

namespace {
BillFormHost *g_host = nullptr;
}

BillFormHost *billFormHost()
{
    return g_host;
}

void setBillFormHost(BillFormHost *host)
{
    g_host = host;
}
