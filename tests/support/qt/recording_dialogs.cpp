#include "support/qt/recording_dialogs.h"
