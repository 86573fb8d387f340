#pragma once

// The query highlighting is shared by the chat screen and the shell's lists.
#include "ui/HighlightedMatches.h"
