# The one version of everything. The cross build and the native build both name
# it in project(); the version resources, Get_DLL_Version, the programs' version
# output and the package take it from there.
set(HALVIK_VERSION 1.0.0.1)
