// placeholder so the library has a translation unit until the first module lands
