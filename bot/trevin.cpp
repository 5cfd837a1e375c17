// The bot plug-in's shared library: every entry point comes from the binding's libraries linked in whole.
