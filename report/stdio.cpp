// Linked into report_stdio: the text readers and the table formatting run on
// the plain stdio path (fscanf and fprintf), the reference that the tests and
// the end-to-end benchmark compare the report tool with.
#include "stream.h"

static int plain = (misc::detail::stdiopath = 1);
