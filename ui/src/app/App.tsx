// The root component with the stylesheet.
import './styles.css';
import { AppShell } from './AppShell';

export default function App() {
  return <AppShell />;
}
