// Linked with the whole of one room's library and what it declares it
// links, and nothing else: a call into a room it does not declare fails
// to link.
int main() {}
