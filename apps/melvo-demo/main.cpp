#include <cstdio>
int main() { std::puts("melvo-demo"); return 0; }
