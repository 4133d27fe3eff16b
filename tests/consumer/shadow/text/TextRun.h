// Another library's header of the same name, on the consumer's include path
// before the library's: the installed headers must never reach it.
#error "zembri_morx included text/TextRun.h from another library's folder"
