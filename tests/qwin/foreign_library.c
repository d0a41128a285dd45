/* A small C library that the tests call by name through libffi. */
#include <string.h>

int cvf_add(int a, int b) { return a + b; }

/* Writes n times 'z' where p points, and returns n. */
int cvf_fill(char* p, int n) {
  memset(p, 'z', (size_t)n);
  return n;
}

/* Found only by comparing names without regard to case. */
int CvfMixedCase(int x) { return -x; }

/* The length of a text, or -1 for a null pointer. */
int cvf_length(const char* text) { return text ? (int)strlen(text) : -1; }
