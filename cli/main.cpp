#include "cli/commandline.h"
#include "cli/report.h"
#include "io/writesafety.h"

#include <clocale>
#include <string>
#include <vector>

#include <malloc.h>

int main(int argc, char *argv[])
{
    // Each picture of a batch takes a few hundred KiB and gives them back
    // (zlib's state above all); at glibc's own threshold the heap shrinks
    // after every picture and grows again for the next, brk calls and page
    // faults each time. Up to 8 MiB of freed heap is kept for the next
    // picture instead. Blocks of 128 KiB and more keep mappings of their
    // own, given back when freed, so that the peak stays where it was.
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    GuardStandardStreams();
    GuardWrites();
    // The system's words (strerror) in the user's language and character
    // set, and nothing else of the locale: every number the converter
    // reads or writes is read and written without regard to it, and each
    // further category is files to open at every start.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    // The arguments as the system gave them: UTF-8, as file names and
    // everything the converter says are.
    return RunConverter(std::vector<std::string>(argv, argv + argc));
}
