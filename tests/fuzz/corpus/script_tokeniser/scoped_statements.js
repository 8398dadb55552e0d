{
.lock(x):print;
  .trace(a.b);
}
