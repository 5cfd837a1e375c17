// Entry of the server browser.
int main() { return 0; }
