// The same dialogue straight on printf and scanf, with nothing checked: the
// cost of the plain way, to measure the program against. Never installed.
#include <cstdio>

int main()
{
    int age = 0;
    std::printf("Hi, how old are you?");
    (void)std::scanf("%d", &age); // NOLINT(cert-err34-c): the plain way is the point
    std::printf("You are %d years old", age);
    return 0;
}
