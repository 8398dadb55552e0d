// A small program for the background task's process tests:
//   args A B ...  prints each argument in brackets on a line of its own
//   crlf WORD     prints WORD followed by "\r\n"
//   exit N        ends with exit code N
//   ignore        ignores SIGTERM, prints "started" and sleeps for 30 s

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;

    if (std::strcmp(argv[1], "args") == 0)
    {
        for (int i = 2; i < argc; ++i)
            std::printf("[%s]\n", argv[i]);

        return 0;
    }

    if (std::strcmp(argv[1], "crlf") == 0 && argc > 2)
    {
        std::printf("%s\r\n", argv[2]);
        return 0;
    }

    if (std::strcmp(argv[1], "exit") == 0 && argc > 2)
        return std::atoi(argv[2]);

    if (std::strcmp(argv[1], "ignore") == 0)
    {
        std::signal(SIGTERM, SIG_IGN);
        std::printf("started\n");
        std::fflush(stdout);

        for (int i = 0; i < 300; ++i)
            usleep(100000);

        return 0;
    }

    return 2;
}
