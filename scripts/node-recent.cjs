// Exits 0 when the Node running it can run the front end's build tools (Vite 8 needs
// Node 20.19+ or 22.12+); otherwise says so in one sentence on stderr and exits 1.
// Written for any Node, however old, so that it can always give its answer.
var parts = process.versions.node.split('.');
var major = Number(parts[0]);
var minor = Number(parts[1]);
if (!((major === 20 && minor >= 19) || (major === 22 && minor >= 12) || major > 22)) {
  process.stderr.write(
    "The front end's build tools need Node 20.19+ or 22.12+, but " + process.execPath + ' is Node ' +
      process.versions.node + ': run scripts/setup, which installs one into .tools/node for this project.\n',
  );
  process.exit(1);
}
