// The library's fits print notes on standard output (a warning when a search stops at its
// iteration cap). The program writes its results to files and keeps its standard output clean
// for pipelines: while a LibraryConsole exists, whatever is written to standard output goes to
// standard error (show) or nowhere. Create it before the library calls start on their threads
// and destroy it after they all end; it swaps the process's file descriptor 1, so nothing else
// may write to standard output meanwhile.
#ifndef COPYHMM_CLI_LIBRARY_CONSOLE_H
#define COPYHMM_CLI_LIBRARY_CONSOLE_H

namespace cli {

class LibraryConsole {
public:
    explicit LibraryConsole(bool show);
    ~LibraryConsole();
    LibraryConsole(const LibraryConsole &) = delete;
    LibraryConsole &operator=(const LibraryConsole &) = delete;

private:
    int saved_stdout_ = -1;
};

}  // namespace cli

#endif
