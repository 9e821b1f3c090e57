// jemalloc's settings, which it reads when it starts: its memory on transparent huge pages,
// so that loading a million messages faults their memory in 2 MB at a time instead of 4 KB
// (with 4 KB pages the faults took about half of the load).
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:always";
}
