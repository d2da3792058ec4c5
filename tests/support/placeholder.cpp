// Keeps the support library non-empty before shared helpers exist.
