export { AgentConnectModal } from './AgentConnectModal';
export { attachMcpBridgeListener } from './bridge-listener';
