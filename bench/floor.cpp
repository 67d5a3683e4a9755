// The least a run can cost: a statically linked program that does nothing.
// Its wall time per run is the machine's own cost of starting and ending a
// process, which no program started as one can go below.
int main()
{
    return 0;
}
