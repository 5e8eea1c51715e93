#pragma once

// The statement shaping lives in a library without a toolkit, so that the
// diagram text and the netlist import use it without the text documents.
#include "vexdesk/text/format/StatementText.h"
